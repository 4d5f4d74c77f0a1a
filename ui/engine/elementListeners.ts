// A set of event handlers on one element, attached and detached together so that none is left
// behind when the element's owner goes away.

/** Handlers by event type, each typed by its event. */
export type ElementHandlers = {
  [Type in keyof HTMLElementEventMap]?: (event: HTMLElementEventMap[Type]) => void;
};

/** Adds each handler to `element` for its event type; returns the function that removes them. */
export function listenAll(element: EventTarget, handlers: ElementHandlers): () => void {
  // Each entry pairs a type with the handler typed for it, which the entry list cannot express.
  const entries = Object.entries(handlers) as [string, EventListener][];
  for (const [type, handler] of entries) element.addEventListener(type, handler);
  return () => {
    for (const [type, handler] of entries) element.removeEventListener(type, handler);
  };
}
