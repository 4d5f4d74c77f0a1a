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

  // Byte lists at least this long travel as one text of characters 0 to 255 beside the JSON
  // arguments instead of as JSON numbers (a 20 MB export would otherwise be 80 MB of text and
  // millions of values on the native side).
  const BYTE_TEXT_MIN_LENGTH = 1024;
  const BYTE_TEXT_CHUNK = 8192;

  const isByteList = (value) => {
    if (value instanceof Uint8Array) return true;
    if (!Array.isArray(value) || value.length < BYTE_TEXT_MIN_LENGTH) return false;
    for (let i = 0; i < value.length; i += 1) {
      const byte = value[i];
      if (!Number.isInteger(byte) || byte < 0 || byte > 255) return false;
    }
    return true;
  };

  const toByteText = (bytes) => {
    const parts = [];
    for (let i = 0; i < bytes.length; i += BYTE_TEXT_CHUNK) {
      parts.push(String.fromCharCode.apply(null, bytes.slice(i, i + BYTE_TEXT_CHUNK)));
    }
    return parts.join('');
  };

  // The message: the JSON envelope first, then one text per byte list named in its "binary".
  const toMessage = (name, args) => {
    const plain = {};
    const binary = [];
    const byteTexts = [];
    if (args !== null && typeof args === 'object' && !Array.isArray(args)) {
      for (const key of Object.keys(args)) {
        if (isByteList(args[key])) {
          binary.push(key);
          byteTexts.push(toByteText(args[key]));
        } else {
          plain[key] = args[key];
        }
      }
    }
    const envelope = JSON.stringify({
      cmd: String(name),
      args: binary.length === 0 ? (args === undefined ? {} : args) : plain,
      binary,
    });
    return [envelope, ...byteTexts];
  };

  // Answers a promise of the command's JSON result; rejects with the error text.
  const invoke = (name, args) => {
    let message;
    try {
      message = toMessage(name, args);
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
