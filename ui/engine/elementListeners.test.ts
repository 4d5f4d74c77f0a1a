import { describe, expect, it } from 'vitest';
import { listenAll } from './elementListeners';

describe('element listeners', () => {
  it('hears each event type until detached, one handler serving several types', () => {
    const element = new EventTarget();
    const heard: string[] = [];
    const note = (event: Event) => heard.push(event.type);
    const detach = listenAll(element, { auxclick: note, mousedown: note, dblclick: note });
    for (const type of ['mousedown', 'auxclick', 'dblclick', 'click']) {
      element.dispatchEvent(new Event(type));
    }
    detach();
    element.dispatchEvent(new Event('dblclick'));
    expect(heard).toEqual(['mousedown', 'auxclick', 'dblclick']);
  });
});
