// The hidden file input behind a button that chooses an image. It clears itself after each choice
// so that choosing the same file again is heard.
import type { Ref } from 'react';

export function HiddenImageInput({
  ref,
  testId,
  onImage,
  accept = 'image/*',
}: {
  ref: Ref<HTMLInputElement>;
  testId: string;
  onImage: (file: File) => void;
  /** The file types offered; any image by default. */
  accept?: string;
}) {
  return (
    <input
      ref={ref}
      type="file"
      accept={accept}
      hidden
      data-testid={testId}
      onChange={(event) => {
        const file = event.target.files?.[0];
        event.target.value = '';
        if (file) onImage(file);
      }}
    />
  );
}
