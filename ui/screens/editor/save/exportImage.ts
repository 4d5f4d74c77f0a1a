/**
 * Exporting the sketch as a picture: the file name and filter the save dialog proposes, and the
 * bytes written to the chosen path (or, in an ordinary browser, downloaded).
 */
import type { SaveDialogOptions } from '../../../bridge/shell';

export type ExportFormat = 'png' | 'jpeg' | 'webp';

/** The rows of the More menu's "Export as" list, in order. */
export const EXPORT_FORMATS: readonly { format: ExportFormat; hint: string }[] = [
  { format: 'png', hint: 'Lossless' },
  { format: 'jpeg', hint: 'Compressed' },
  { format: 'webp', hint: 'Modern' },
];

const FILTER_NAMES: Record<ExportFormat, string> = {
  png: 'PNG image',
  jpeg: 'JPEG image',
  webp: 'WebP image',
};

export const exportExtension = (format: ExportFormat): string =>
  format === 'jpeg' ? 'jpg' : format;

/** "My sketch.jpg" for a sketch titled My sketch exported as jpeg; "sketch.png" without a title. */
export const exportFileName = (title: string, format: ExportFormat): string =>
  `${title.trim() || 'sketch'}.${exportExtension(format)}`;

export function exportDialogOptions(title: string, format: ExportFormat): SaveDialogOptions {
  return {
    defaultPath: exportFileName(title, format),
    filters: [{ name: FILTER_NAMES[format], extensions: [exportExtension(format)] }],
  };
}

/** Where an export goes: the host's save dialog and file command, or a browser download. */
export interface ExportPort {
  readonly desktop: boolean;
  showSaveDialog(options: SaveDialogOptions): Promise<string | null>;
  saveFile(path: string, data: Uint8Array): Promise<void>;
  download(fileName: string, data: Uint8Array, mimeType: string): void;
}

export interface ExportSource {
  exportBlob(format: ExportFormat): Promise<Uint8Array | null>;
}

/**
 * Encodes the sketch and writes it where the user says. A cancelled dialog writes nothing;
 * a failure to write the file is not reported. Answers whether bytes were handed on.
 */
export async function exportSketch(
  source: ExportSource,
  title: string,
  format: ExportFormat,
  port: ExportPort,
): Promise<boolean> {
  const bytes = await source.exportBlob(format);
  if (!bytes) return false;
  if (!port.desktop) {
    port.download(exportFileName(title, format), bytes, `image/${format}`);
    return true;
  }
  const path = await port.showSaveDialog(exportDialogOptions(title, format));
  if (path === null || path === '') return false;
  await port.saveFile(path, bytes).catch(() => undefined);
  return true;
}
