import { HiddenImageInput } from '../common/HiddenImageInput';
import { useObjectUrl } from '../common/useObjectUrl';
import { useRef, useState } from 'react';
import { sendSupport } from '../../cloud/support';
import { PRIMARY_BUTTON, SECONDARY_BUTTON } from '../library/Modal';
import { Dialog } from './Dialog';
import { ATTACHMENT_LIMIT, imageProblem } from './limits';

type Severity = 'low' | 'medium' | 'high';
const SEVERITIES: readonly { id: Severity; label: string; dot: string }[] = [
  { id: 'low', label: 'Low', dot: 'bg-green-500' },
  { id: 'medium', label: 'Medium', dot: 'bg-yellow-400' },
  { id: 'high', label: 'High', dot: 'bg-red-500' },
];

const TEXTS = {
  bug: {
    heading: 'Report a bug',
    line: "Describe what happened and we'll look into it.",
    submit: 'Submit report',
    preview: 'Bug report attachment preview',
    thanks: 'Thanks for the report!',
    thanksLine: "We'll look into it as soon as possible.",
  },
  feedback: {
    heading: 'Give feedback',
    line: 'Share ideas, suggestions, or anything we could do better.',
    submit: 'Submit feedback',
    preview: 'Feedback attachment preview',
    thanks: 'Thanks for the feedback!',
    thanksLine: 'We appreciate you taking the time to share your thoughts.',
  },
} as const;

function Attachment({
  file,
  previewLabel,
  onFile,
}: {
  file: File | null;
  previewLabel: string;
  onFile: (file: File | null) => void;
}) {
  const input = useRef<HTMLInputElement>(null);
  const [problem, setProblem] = useState('');
  const preview = useObjectUrl(file);
  return (
    <div className="mt-4 text-sm">
      <p className="font-medium">
        Attach an image <span className="text-neutral-500">(optional)</span>
        {file && (
          <button type="button" className="ml-2 text-red-600" onClick={() => onFile(null)}>
            Remove
          </button>
        )}
      </p>
      <div className="mt-1 flex items-center gap-2">
        <button type="button" className={SECONDARY_BUTTON} onClick={() => input.current?.click()}>
          Choose file
        </button>
        <span className="truncate text-neutral-600">{file?.name ?? 'No file chosen'}</span>
        <HiddenImageInput
          ref={input}
          testId="support-image"
          onImage={(chosen) => {
            const refusal = imageProblem(chosen, ATTACHMENT_LIMIT);
            setProblem(refusal ?? '');
            // A refused file is not taken; an earlier valid choice stays.
            if (!refusal) onFile(chosen);
          }}
        />
      </div>
      <p className="mt-1 text-xs text-neutral-500">PNG, JPG, or GIF up to 5 MB.</p>
      {problem && <p className="mt-1 text-red-600">{problem}</p>}
      {preview && <img src={preview} alt={previewLabel} className="mt-2 max-h-32 rounded" />}
    </div>
  );
}

/** "Report a bug" or "Give feedback", sent through the support endpoint. */
export function SupportDialog({
  kind,
  email,
  onClose,
}: {
  kind: 'bug' | 'feedback';
  email: string;
  onClose: () => void;
}) {
  const texts = TEXTS[kind];
  const [severity, setSeverity] = useState<Severity | null>(null);
  const [title, setTitle] = useState('');
  const [description, setDescription] = useState('');
  const [image, setImage] = useState<File | null>(null);
  const [sending, setSending] = useState(false);
  const [error, setError] = useState('');
  const [sent, setSent] = useState(false);

  const ready =
    description.trim() !== '' && (kind === 'bug' ? severity !== null : title.trim() !== '');

  async function submit() {
    const form = new FormData();
    if (kind === 'bug' && severity) form.set('severity', severity);
    if (kind === 'feedback') form.set('title', title);
    form.set('description', description);
    if (email) form.set('userEmail', email);
    if (image) form.set('image', image);
    setSending(true);
    setError('');
    const result = await sendSupport(kind, form);
    setSending(false);
    if ('error' in result) setError(result.error);
    else setSent(true);
  }

  return (
    <Dialog label={texts.heading} onClose={onClose}>
      {sent ? (
        <div className="flex flex-col items-center gap-2 py-6 text-center">
          <h2 className="text-lg font-semibold">{texts.thanks}</h2>
          <p className="text-sm text-neutral-600">{texts.thanksLine}</p>
          <button type="button" className={PRIMARY_BUTTON} onClick={onClose}>
            Done
          </button>
        </div>
      ) : (
        <>
          <h2 className="text-lg font-semibold">{texts.heading}</h2>
          <p className="mt-1 text-sm text-neutral-600">{texts.line}</p>
          {kind === 'bug' ? (
            <div className="mt-4 text-sm">
              <p className="font-medium">Severity</p>
              <div className="mt-1 flex gap-2">
                {SEVERITIES.map((option) => (
                  <button
                    key={option.id}
                    type="button"
                    aria-pressed={severity === option.id}
                    className={`${SECONDARY_BUTTON} ${severity === option.id ? 'border-neutral-900' : ''}`}
                    onClick={() => setSeverity(option.id)}
                  >
                    <span className={`mr-1 inline-block h-2 w-2 rounded-full ${option.dot}`} />
                    {option.label}
                  </button>
                ))}
              </div>
            </div>
          ) : (
            <label className="mt-4 flex flex-col gap-1 text-sm font-medium">
              Title
              <input
                autoFocus
                required
                maxLength={200}
                placeholder="What's this about?"
                className="rounded-lg border border-neutral-300 px-3 py-2 font-normal"
                value={title}
                onChange={(event) => setTitle(event.target.value)}
              />
            </label>
          )}
          <textarea
            aria-label="Description"
            autoFocus={kind === 'bug'}
            required
            rows={5}
            className="mt-4 w-full rounded-lg border border-neutral-300 px-3 py-2 text-sm"
            placeholder={
              kind === 'bug'
                ? 'What went wrong? What were you doing when it happened?'
                : "Tell us more — features you'd like, improvements, or general thoughts."
            }
            value={description}
            onChange={(event) => setDescription(event.target.value)}
          />
          <Attachment file={image} previewLabel={texts.preview} onFile={setImage} />
          {error && (
            <p className="mt-4 text-sm text-red-600" role="alert">
              {error}
            </p>
          )}
          <div className="mt-4 flex justify-end">
            <button
              type="button"
              className={PRIMARY_BUTTON}
              disabled={sending || !ready}
              onClick={() => void submit()}
            >
              {sending ? 'Sending…' : texts.submit}
            </button>
          </div>
        </>
      )}
    </Dialog>
  );
}
