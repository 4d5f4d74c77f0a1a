// Injected by the desktop host into the top frame before any page script runs. It gives the page
// the host marker, the asynchronous invoke bridge and native-to-page events.
(() => {
  'use strict';
  if (window.__QUILLMOTH_INTERNALS__) return;
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.quillmoth;
  if (!handler) return;

  const listeners = new Map(); // event name -> Map<id, callback>
  let nextListenerId = 1;

  const toErrorText = (reason) => {
    if (typeof reason === 'string') return reason;
    if (reason && typeof reason.message === 'string') return reason.message;
    return String(reason);
  };

  // Answers a promise of the command's JSON result; rejects with the error text.
  const invoke = (name, args) => {
    let message;
    try {
      message = JSON.stringify({ cmd: String(name), args: args === undefined ? {} : args });
    } catch (error) {
      return Promise.reject(toErrorText(error));
    }
    return handler.postMessage(message).then(
      (reply) => {
        const answer = JSON.parse(reply);
        if (Object.prototype.hasOwnProperty.call(answer, 'error')) throw answer.error;
        return answer.ok;
      },
      (error) => {
        throw toErrorText(error);
      },
    );
  };

  // Registers `callback` for `event`; answers the function that removes it again.
  const listen = (event, callback) => {
    const name = String(event);
    const id = nextListenerId++;
    if (!listeners.has(name)) listeners.set(name, new Map());
    listeners.get(name).set(id, callback);
    return () => {
      const forEvent = listeners.get(name);
      if (forEvent) forEvent.delete(id);
    };
  };

  // Called by the host (and by the shell's event.emit) to deliver an event to the page.
  const dispatch = (event, payload) => {
    const forEvent = listeners.get(String(event));
    if (!forEvent) return;
    for (const callback of Array.from(forEvent.values())) {
      try {
        callback({ event: String(event), payload });
      } catch (error) {
        console.error(error);
      }
    }
  };

  Object.defineProperty(window, '__QUILLMOTH_INTERNALS__', {
    value: Object.freeze({ invoke, listen, dispatch }),
    enumerable: false,
    configurable: false,
    writable: false,
  });
  Object.defineProperty(window, '__QUILLMOTH_HOST__', {
    value: true,
    enumerable: false,
    configurable: false,
    writable: false,
  });
})();
