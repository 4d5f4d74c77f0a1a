import markUrl from '../../assets/brand/quillmoth-mark.svg';

/** The product mark; inverted in the dark theme through its style class. */
export function ProductMark({ size = 16, className = '' }: { size?: number; className?: string }) {
  return (
    <img
      src={markUrl}
      alt=""
      width={size}
      height={size}
      draggable={false}
      className={`quillmoth-mark select-none ${className}`}
    />
  );
}

/** The product mark followed by "Quillmoth" in the display font, 1.75rem high. */
export function Wordmark({ className = '' }: { className?: string }) {
  return (
    <span className={`inline-flex h-[1.75rem] items-center gap-2 ${className}`}>
      <ProductMark size={28} />
      <span className="font-display text-[1.75rem] leading-none text-neutral-900">Quillmoth</span>
    </span>
  );
}
