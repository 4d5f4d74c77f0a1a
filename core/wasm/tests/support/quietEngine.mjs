// An engine on the CPU compositor whose ports do nothing: for checks that drive it by hand.
import { core } from './loadCore.mjs';

export function quietEngine(width, height, randomSeed) {
  return new core.SketchEngine(width, height, {
    canvas: null,
    randomSeed,
    scheduler: { requestSoon() {}, requestFrame() {}, cancelFrame() {} },
    imageDecoder: { decode() {} },
  });
}
