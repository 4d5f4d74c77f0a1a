// The share dialog with operations the test answers by hand, a clipboard it can make fail and a
// stand-in host that records the addresses it is asked to open. ?sketch= names the sketch (none
// without it), ?local=1 makes it a local one.
import '../../../assets/styles.css';
import '@flaticon/flaticon-uicons/css/regular/rounded.css';
import { useState } from 'react';
import { createRoot } from 'react-dom/client';
import type { PublicLink } from '../../../cloud/publicLinks';
import { ShareDialog } from '../../../screens/editor/share/ShareDialog';
import type { ShareOperations } from '../../../screens/editor/share/useShareLink';

interface Call {
  name: string;
  args: unknown[];
  resolve(link: PublicLink): void;
  reject(error: unknown): void;
}

export interface ShareTestWindow {
  shareTest: {
    calls: { name: string; args: unknown[] }[];
    answer(index: number, link: PublicLink): void;
    fail(index: number, error: unknown): void;
    clipboardFails: boolean;
    copied: string[];
    opened: string[];
  };
}

const params = new URLSearchParams(location.search);
const pending: Call[] = [];
const opened: string[] = [];
const testWindow = window as unknown as Window & ShareTestWindow;

Object.assign(window, {
  __QUILLMOTH_HOST__: true,
  __QUILLMOTH_INTERNALS__: {
    invoke(name: string, args: { url?: string } = {}) {
      if (name === 'shell:opener.open_url' && args.url) opened.push(args.url);
      return Promise.resolve(null);
    },
    listen: () => () => undefined,
    dispatch: () => undefined,
  },
});

const record =
  (name: string) =>
  (...args: unknown[]): Promise<PublicLink> =>
    new Promise((resolve, reject) => pending.push({ name, args, resolve, reject }));

const operations: ShareOperations = {
  publishLocalStill: record('publishLocalStill'),
  cloudLink: record('cloudLink'),
  enableCloudLink: record('enableCloudLink'),
  resetCloudLink: record('resetCloudLink'),
};

testWindow.shareTest = {
  get calls() {
    return pending.map(({ name, args }) => ({ name, args }));
  },
  answer: (index, link) => pending[index]?.resolve(link),
  fail: (index, error) => pending[index]?.reject(error),
  clipboardFails: false,
  copied: [],
  opened,
};

function Page() {
  const [open, setOpen] = useState(true);
  if (!open) return <p data-testid="closed">closed</p>;
  return (
    <ShareDialog
      sketchId={params.get('sketch')}
      title="Cats & dogs"
      local={params.get('local') === '1'}
      provideStill={async () => ({
        snapshot: 'data:image/jpeg;base64,AA==',
        thumbnail: 'data:image/jpeg;base64,BB==',
        width: 64,
        height: 48,
      })}
      operations={operations}
      writeClipboard={async (text) => {
        if (testWindow.shareTest.clipboardFails) throw new Error('');
        testWindow.shareTest.copied.push(text);
      }}
      onClose={() => setOpen(false)}
    />
  );
}

const root = document.getElementById('root');
if (root) createRoot(root).render(<Page />);
document.body.dataset.ready = 'true';
