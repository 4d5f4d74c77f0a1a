import { HiddenImageInput } from '../common/HiddenImageInput';
import { useObjectUrl } from '../common/useObjectUrl';
import { useEffect, useRef, useState, type ReactNode } from 'react';
import type { LaunchReference, SketchStorage } from '../shell/launch';
import { Modal, PRIMARY_BUTTON, SECONDARY_BUTTON } from './Modal';
import {
  customSide,
  referenceFileProblem,
  REFERENCE_UNREADABLE,
  SIZE_PRESETS,
  type SizePreset,
} from './newSketch';

/** What the dialog remembers between openings from the same button. */
export interface NewSketchChoice {
  preset: number | 'custom';
  customWidth: string;
  customHeight: string;
  reference: File | null;
}

export const FIRST_CHOICE: NewSketchChoice = {
  preset: 0,
  customWidth: '1280',
  customHeight: '720',
  reference: null,
};

export interface NewSketchRequest {
  width: number;
  height: number;
  storage: SketchStorage;
  reference?: LaunchReference;
}

interface NewSketchDialogProps {
  choice: NewSketchChoice;
  onChoice: (choice: NewSketchChoice) => void;
  onClose: () => void;
  onCreate: (request: NewSketchRequest) => void;
}

function readReference(file: File): Promise<LaunchReference> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onerror = () => reject(new Error(REFERENCE_UNREADABLE));
    reader.onload = () => {
      const imageDataUrl = String(reader.result);
      const image = new Image();
      image.onload = () =>
        resolve({ imageDataUrl, imageWidth: image.naturalWidth, imageHeight: image.naturalHeight });
      image.onerror = () => reject(new Error(REFERENCE_UNREADABLE));
      image.src = imageDataUrl;
    };
    reader.readAsDataURL(file);
  });
}

/** One side of a custom canvas size, as typed. */
function SideField(props: { label: string; value: string; onChange: (value: string) => void }) {
  return (
    <label className="flex flex-col gap-1">
      {props.label}
      <input
        type="number"
        min={1}
        max={10000}
        className="rounded-lg border border-neutral-300 px-2 py-1"
        value={props.value}
        onChange={(event) => props.onChange(event.target.value)}
      />
    </label>
  );
}

/** One place the new sketch can be kept, with what keeping it there means. */
function StorageButton(props: {
  title: string;
  disabled: boolean;
  onClick: () => void;
  children: ReactNode;
}) {
  return (
    <button
      type="button"
      disabled={props.disabled}
      className="flex flex-col justify-start rounded-xl border border-neutral-200 p-4 text-left hover:border-neutral-900 disabled:opacity-50"
      onClick={props.onClick}
    >
      <span className="block font-semibold">{props.title}</span>
      <span className="text-sm text-neutral-600">{props.children}</span>
    </button>
  );
}

/** The icons differ in height; their box does not, so the labels under them line up. */
function PresetIcon({ preset }: { preset: SizePreset }) {
  return (
    <span className="flex h-7 items-center justify-center">
      <PresetShape preset={preset} />
    </span>
  );
}

function PresetShape({ preset }: { preset: SizePreset }) {
  if (preset.icon === 'square') return <span className="block h-6 w-6 rounded border-2" />;
  if (preset.icon === 'portrait') return <span className="block h-7 w-5 rounded border-2" />;
  if (preset.icon === 'landscape') return <span className="block h-5 w-7 rounded border-2" />;
  return (
    <span className="flex h-6 w-9 items-center justify-center rounded border-2 text-[8px] font-bold">
      {preset.icon}
    </span>
  );
}

/** Two steps: the canvas size (and an optional reference image), then where the sketch lives. */
export function NewSketchDialog({ choice, onChoice, onClose, onCreate }: NewSketchDialogProps) {
  const [step, setStep] = useState<1 | 2>(1);
  const [fileError, setFileError] = useState('');
  const [preparing, setPreparing] = useState(false);
  const firstPreset = useRef<HTMLButtonElement>(null);
  const fileInput = useRef<HTMLInputElement>(null);

  useEffect(() => {
    if (step === 1) firstPreset.current?.focus();
  }, [step]);
  const preview = useObjectUrl(choice.reference);

  const back = () => {
    if (preparing) return;
    if (step === 2) setStep(1);
    else onClose();
  };

  function chooseFile(file: File) {
    const problem = referenceFileProblem(file);
    setFileError(problem ?? '');
    onChoice({ ...choice, reference: problem ? null : file });
  }

  async function create(storage: SketchStorage) {
    const preset = choice.preset === 'custom' ? null : SIZE_PRESETS[choice.preset];
    const width = preset ? preset.width : customSide(choice.customWidth, 1280);
    const height = preset ? preset.height : customSide(choice.customHeight, 720);
    if (!choice.reference) {
      onClose();
      onCreate({ width, height, storage });
      return;
    }
    setPreparing(true);
    try {
      const reference = await readReference(choice.reference);
      onClose();
      onCreate({ width, height, storage, reference });
    } catch {
      setPreparing(false);
      setFileError(REFERENCE_UNREADABLE);
      setStep(1);
    }
  }

  return (
    <Modal label="New sketch" onBackdrop={back} onEscape={back}>
      <div className="flex items-start justify-between">
        <h2 className="text-lg font-semibold">
          {step === 1 ? 'New sketch' : 'Where should it live?'}
        </h2>
        <button type="button" aria-label="Close" className="text-neutral-500" onClick={back}>
          ×
        </button>
      </div>
      {step === 1 ? (
        <>
          <p className="mt-1 text-sm text-neutral-600">Choose a canvas size to get started.</p>
          <div className="mt-4 grid grid-cols-3 gap-2">
            {SIZE_PRESETS.map((preset, index) => (
              <button
                key={preset.label}
                ref={index === 0 ? firstPreset : undefined}
                type="button"
                aria-pressed={choice.preset === index}
                className={`flex flex-col items-center gap-1 rounded-xl border p-3 text-sm ${
                  choice.preset === index
                    ? 'border-neutral-900 bg-neutral-100'
                    : 'border-neutral-200'
                }`}
                onClick={() => onChoice({ ...choice, preset: index })}
              >
                <PresetIcon preset={preset} />
                <span className="font-medium">{preset.label}</span>
                <span className="font-mono text-xs text-neutral-500">
                  {preset.width} × {preset.height}
                </span>
              </button>
            ))}
            <button
              type="button"
              aria-pressed={choice.preset === 'custom'}
              className={`col-span-3 rounded-xl border p-3 text-sm ${
                choice.preset === 'custom'
                  ? 'border-neutral-900 bg-neutral-100'
                  : 'border-neutral-200'
              }`}
              onClick={() => onChoice({ ...choice, preset: 'custom' })}
            >
              <span className="font-medium">Custom</span>{' '}
              <span className="text-neutral-500">Any size</span>
            </button>
          </div>
          {choice.preset === 'custom' && (
            <div className="mt-3 grid grid-cols-2 gap-2 text-sm">
              <SideField
                label="Width (px)"
                value={choice.customWidth}
                onChange={(customWidth) => onChoice({ ...choice, customWidth })}
              />
              <SideField
                label="Height (px)"
                value={choice.customHeight}
                onChange={(customHeight) => onChoice({ ...choice, customHeight })}
              />
            </div>
          )}
          <section className="mt-4 text-sm">
            <p className="font-medium">
              Reference image <span className="text-neutral-500">(optional)</span>
            </p>
            <p className="text-neutral-600">
              Upload a photo or sketch to use as a movable canvas reference.
            </p>
            <div className="mt-2 flex items-center gap-2">
              <button
                type="button"
                className={SECONDARY_BUTTON}
                onClick={() => fileInput.current?.click()}
              >
                Choose file
              </button>
              <span className="truncate text-neutral-600">
                {choice.reference?.name ?? 'No file chosen'}
              </span>
              {choice.reference && (
                <button
                  type="button"
                  className="text-red-600"
                  onClick={() => onChoice({ ...choice, reference: null })}
                >
                  Remove
                </button>
              )}
              <HiddenImageInput ref={fileInput} testId="reference-file" onImage={chooseFile} />
            </div>
            {fileError && <p className="mt-1 text-red-600">{fileError}</p>}
            {preview && (
              <img src={preview} alt="Reference preview" className="mt-2 max-h-32 rounded" />
            )}
          </section>
          <div className="mt-6 flex justify-end">
            <button type="button" className={PRIMARY_BUTTON} onClick={() => setStep(2)}>
              Continue
            </button>
          </div>
        </>
      ) : (
        <>
          <p className="mt-1 text-sm text-neutral-600">
            You can keep it on your Quillmoth account, or only on this computer.
          </p>
          <div className="mt-4 grid grid-cols-2 gap-3">
            <StorageButton
              title="Cloud"
              disabled={preparing}
              onClick={() => void create('account')}
            >
              Saved to your account. Opens on this computer and in the Quillmoth web app.
            </StorageButton>
            <StorageButton
              title="Local"
              disabled={preparing}
              onClick={() => void create('computer')}
            >
              Saved in your local sketches folder. Doesn&apos;t use cloud storage, and you can only
              edit it in this app on this computer.
            </StorageButton>
          </div>
          {preparing && <p className="mt-3 text-sm text-neutral-600">Preparing…</p>}
          <div className="mt-6 flex justify-start">
            <button type="button" className={SECONDARY_BUTTON} disabled={preparing} onClick={back}>
              Back
            </button>
          </div>
        </>
      )}
    </Modal>
  );
}
