import { describe, expect, it, vi } from 'vitest';
import type { SaveDialogOptions } from '../../../bridge/shell';
import {
  exportDialogOptions,
  exportSketch,
  type ExportFormat,
  type ExportPort,
} from './exportImage';

describe('export file names and filters', () => {
  it.each<[string, ExportFormat, string, string, string]>([
    ['My sketch', 'jpeg', 'My sketch.jpg', 'JPEG image', 'jpg'],
    ['', 'jpeg', 'sketch.jpg', 'JPEG image', 'jpg'],
    ['   ', 'png', 'sketch.png', 'PNG image', 'png'],
    ['  Harbour  ', 'webp', 'Harbour.webp', 'WebP image', 'webp'],
  ])('%j as %s proposes %s', (title, format, fileName, filterName, extension) => {
    expect(exportDialogOptions(title, format)).toEqual({
      defaultPath: fileName,
      filters: [{ name: filterName, extensions: [extension] }],
    });
  });
});

function fakePort(desktop: boolean, chosen: string | null) {
  const dialogs: SaveDialogOptions[] = [];
  const port = {
    desktop,
    showSaveDialog: vi.fn((options: SaveDialogOptions) => {
      dialogs.push(options);
      return Promise.resolve(chosen);
    }),
    saveFile: vi.fn(() => Promise.resolve()),
    download: vi.fn(),
  } satisfies ExportPort;
  return { port, dialogs };
}

const bytes = new Uint8Array([137, 80, 78, 71]);
const source = { exportBlob: vi.fn(() => Promise.resolve(bytes)) };

describe('exporting', () => {
  it('writes the encoded bytes to the path chosen in the dialog', async () => {
    const { port, dialogs } = fakePort(true, '/home/me/out.png');
    await expect(exportSketch(source, 'Harbour', 'png', port)).resolves.toBe(true);
    expect(source.exportBlob).toHaveBeenCalledWith('png');
    expect(dialogs[0]?.defaultPath).toBe('Harbour.png');
    expect(port.saveFile).toHaveBeenCalledWith('/home/me/out.png', bytes);
  });

  it('writes nothing when the dialog is cancelled', async () => {
    const { port } = fakePort(true, null);
    await expect(exportSketch(source, 'Harbour', 'png', port)).resolves.toBe(false);
    expect(port.saveFile).not.toHaveBeenCalled();
  });

  it('opens no dialog when the picture cannot be encoded', async () => {
    const { port } = fakePort(true, '/tmp/x.webp');
    const failing = { exportBlob: () => Promise.resolve(null) };
    await expect(exportSketch(failing, 'x', 'webp', port)).resolves.toBe(false);
    expect(port.showSaveDialog).not.toHaveBeenCalled();
  });

  it('does not report a failed write', async () => {
    const { port } = fakePort(true, '/read-only/x.png');
    port.saveFile.mockImplementation(() => Promise.reject('Permission denied'));
    await expect(exportSketch(source, 'x', 'png', port)).resolves.toBe(true);
  });

  it('downloads the file in an ordinary browser', async () => {
    const { port } = fakePort(false, null);
    await exportSketch(source, '', 'jpeg', port);
    expect(port.download).toHaveBeenCalledWith('sketch.jpg', bytes, 'image/jpeg');
    expect(port.showSaveDialog).not.toHaveBeenCalled();
  });
});
