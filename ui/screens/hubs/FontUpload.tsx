// The upload form of Zadi Ruz: a font file with its name, notes and style, checked before it is
// stored in the user's library.
import { useRef, useState, type DragEvent, type KeyboardEvent } from 'react';
import { FONT_STYLES, type FontStore, type FontStyle } from '../../cloud/fonts';
import { Icon } from '../common/Icon';
import { PRIMARY_BUTTON, Spinner } from '../library/Modal';
import { FontPreview } from './FontPreview';
import { ErrorLine, SectionHeading } from './ItemParts';
import { ChoiceGroup } from './ListControls';
import { fontFileProblem, fontNameFromFile, uploadProblem } from './hubRules';

const FIELD =
  'w-full rounded-lg border border-neutral-300 bg-white px-3 py-2 text-sm text-neutral-900 placeholder:text-neutral-400';
const LABEL = 'text-sm font-medium text-neutral-800';

function readDataUrl(file: File): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () =>
      typeof reader.result === 'string' ? resolve(reader.result) : reject(new Error());
    reader.onerror = () => reject(new Error());
    reader.readAsDataURL(file);
  });
}

interface ChosenFile {
  file: File;
  bytes: ArrayBuffer;
}

export function FontUpload(props: { store: FontStore; onUploaded: () => void }) {
  const [name, setName] = useState('');
  const [description, setDescription] = useState('');
  const [style, setStyle] = useState<FontStyle | null>(null);
  const [chosen, setChosen] = useState<ChosenFile | null>(null);
  const [error, setError] = useState('');
  const [uploading, setUploading] = useState(false);
  const input = useRef<HTMLInputElement>(null);

  async function take(file: File | undefined) {
    if (!file) return;
    const problem = fontFileProblem(file);
    if (problem) {
      setError(problem);
      return;
    }
    let bytes: ArrayBuffer;
    try {
      bytes = await file.arrayBuffer();
    } catch {
      setError('Could not read font file.');
      return;
    }
    setError('');
    setChosen({ file, bytes });
    setName((current) => (current.trim() ? current : fontNameFromFile(file.name)));
  }

  function clearFile() {
    setChosen(null);
    if (input.current) input.current.value = '';
  }

  async function upload() {
    const problem = uploadProblem({ file: chosen?.file ?? null, name, style });
    if (problem || !chosen || !style) {
      setError(problem ?? '');
      return;
    }
    setError('');
    setUploading(true);
    try {
      let fileUrl: string;
      try {
        fileUrl = await readDataUrl(chosen.file);
      } catch {
        setError('Could not read font file.');
        return;
      }
      const answer = await props.store.uploadUserFont({
        name: name.trim(),
        description,
        fontStyle: style,
        fileUrl,
        fileKey: `desktop-${crypto.randomUUID()}`,
        fileName: chosen.file.name,
      });
      if ('error' in answer) {
        setError(answer.error);
        return;
      }
      setName('');
      setDescription('');
      setStyle(null);
      clearFile();
      props.onUploaded();
    } catch (failure) {
      setError(
        failure instanceof Error && failure.message ? failure.message : 'Could not upload font.',
      );
    } finally {
      setUploading(false);
    }
  }

  const openPicker = () => input.current?.click();
  const onKey = (event: KeyboardEvent) => {
    if (event.key !== 'Enter' && event.key !== ' ') return;
    event.preventDefault();
    openPicker();
  };
  const onDrop = (event: DragEvent) => {
    event.preventDefault();
    void take(event.dataTransfer.files[0]);
  };

  return (
    <section className="max-w-2xl">
      <SectionHeading
        title="Upload a font"
        text="Add a .ttf, .otf, .woff, or .woff2 file up to 8 MB. It will be saved to your library and can be shared with the community."
      />
      <div className="mt-5 flex flex-col gap-4">
        <label className="flex flex-col gap-1.5">
          <span className={LABEL}>Name</span>
          <input
            className={FIELD}
            value={name}
            placeholder="My Font"
            onChange={(event) => setName(event.target.value)}
          />
        </label>
        <label className="flex flex-col gap-1.5">
          <span className={LABEL}>Description</span>
          <textarea
            className={FIELD}
            rows={3}
            value={description}
            placeholder="Optional notes about this font"
            onChange={(event) => setDescription(event.target.value)}
          />
        </label>
        <div className="flex flex-col gap-1.5">
          <span className={LABEL}>Style</span>
          <p className="text-xs text-neutral-500">
            Is this a serif, sans serif, or decorative font?
          </p>
          <ChoiceGroup label="Style" choices={FONT_STYLES} value={style} onChange={setStyle} />
        </div>
        <div className="flex flex-col gap-1.5">
          <span className={LABEL}>Font file</span>
          <div
            role="button"
            tabIndex={0}
            aria-label="Font file"
            onClick={openPicker}
            onKeyDown={onKey}
            onDragOver={(event) => event.preventDefault()}
            onDrop={onDrop}
            className="flex cursor-pointer flex-col items-center gap-1 rounded-2xl border-2 border-dashed border-neutral-300 px-6 py-8 text-center hover:bg-neutral-50"
          >
            <Icon name="fi-rr-upload" className="text-xl text-neutral-400" />
            <p className="text-sm font-medium text-neutral-800">
              {chosen ? chosen.file.name : 'Drop your font here'}
            </p>
            <p className="text-xs text-neutral-500">
              or browse files · TTF, OTF, WOFF, WOFF2 · up to 8 MB
            </p>
          </div>
          <input
            ref={input}
            type="file"
            accept=".ttf,.otf,.woff,.woff2"
            className="hidden"
            data-testid="font-file-input"
            onChange={(event) => void take(event.target.files?.[0])}
          />
          {chosen && (
            <button
              type="button"
              onClick={clearFile}
              className="self-start text-xs text-neutral-600 underline hover:text-neutral-900"
            >
              Remove file
            </button>
          )}
        </div>
        {chosen && (
          <div className="flex flex-col gap-1.5">
            <span className={LABEL}>Preview</span>
            <div className="flex min-h-16 items-center rounded-2xl border border-neutral-200 bg-neutral-50 py-3">
              <FontPreview name={name} source={chosen.bytes} />
            </div>
          </div>
        )}
        <ErrorLine message={error} />
        <button
          type="button"
          className={`${PRIMARY_BUTTON} self-start`}
          disabled={!chosen || uploading}
          onClick={() => void upload()}
        >
          <span className="inline-flex items-center gap-2">
            {uploading && <Spinner />}
            {uploading ? 'Uploading…' : 'Upload font'}
          </span>
        </button>
      </div>
    </section>
  );
}
