// Set-ups of several steps (a backend, a built page, a server, a browser) that must not leave a
// process or a folder behind when a later step fails.

export interface Closable {
  close(): Promise<void>;
}

/** Registers how to undo a step that has just succeeded. */
export type OnClose = (undo: () => unknown) => void;

/**
 * Runs `setUp` and answers what it returns with a `close` that undoes its steps, last first.
 * When `setUp` fails, the steps it had taken are undone before the error goes on.
 */
export async function openWithCleanup<T extends object>(
  setUp: (onClose: OnClose) => Promise<T>,
): Promise<T & Closable> {
  const undoSteps: (() => unknown)[] = [];
  const close = async () => {
    for (const undo of undoSteps.splice(0).reverse()) await undo();
  };
  try {
    return { ...(await setUp((undo) => void undoSteps.push(undo))), close };
  } catch (error) {
    await close();
    throw error;
  }
}
