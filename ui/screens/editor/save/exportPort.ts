import { isDesktopHost, saveFile, showSaveDialog } from '../../../bridge';
import type { ExportPort } from './exportImage';

function downloadInBrowser(fileName: string, data: Uint8Array, mimeType: string): void {
  const url = URL.createObjectURL(new Blob([new Uint8Array(data)], { type: mimeType }));
  const link = document.createElement('a');
  link.href = url;
  link.download = fileName;
  document.body.append(link);
  link.click();
  link.remove();
  // The download has taken its copy once the click is handled.
  setTimeout(() => URL.revokeObjectURL(url), 0);
}

/** The page's export target: the host's dialog and file command, or a browser download. */
export function pageExportPort(): ExportPort {
  return {
    desktop: isDesktopHost(),
    showSaveDialog,
    saveFile,
    download: downloadInBrowser,
  };
}
