/** One glyph of the bundled icon font, e.g. `fi-rr-cloud`; hidden from assistive technology. */
export function Icon({ name, className = '' }: { name: string; className?: string }) {
  return <i aria-hidden="true" className={`fi ${name} inline-flex leading-none ${className}`} />;
}
