import { describe, expect, it } from 'vitest';
import type { SketchEngine } from '../../../engine';
import { toolEngine } from './engineAdapter';
import { LIQUIFY_DEFAULTS } from './toolTable';

function recordingEngine(withLiquifyMode: boolean) {
  const calls: string[] = [];
  const record =
    (name: string) =>
    (...args: unknown[]) => {
      calls.push(
        args.length ? `${name}(${args.map((arg) => JSON.stringify(arg)).join(',')})` : name,
      );
    };
  const engine: Record<string, unknown> = {
    captureLiquifyBaseline: record('captureLiquifyBaseline'),
    endLiquifyStroke: record('endLiquifyStroke'),
    clearLiquifySession: record('clearLiquifySession'),
  };
  if (withLiquifyMode) {
    engine.setLiquifyMode = record('setLiquifyMode');
    engine.setLiquifySettings = record('setLiquifySettings');
  }
  return { engine: toolEngine(engine as unknown as SketchEngine), calls };
}

describe('liquify on the engine', () => {
  it('uses the engine liquify mode when it has one', () => {
    const { engine, calls } = recordingEngine(true);
    engine.setLiquifySettings(LIQUIFY_DEFAULTS);
    engine.startLiquify();
    engine.endLiquify();
    expect(calls).toEqual([
      `setLiquifySettings(${JSON.stringify(LIQUIFY_DEFAULTS)})`,
      'setLiquifyMode(true)',
      'setLiquifyMode(false)',
    ]);
  });

  it('falls back to the session operations', () => {
    const { engine, calls } = recordingEngine(false);
    engine.setLiquifySettings(LIQUIFY_DEFAULTS);
    engine.startLiquify();
    engine.endLiquify();
    expect(calls).toEqual(['captureLiquifyBaseline', 'endLiquifyStroke', 'clearLiquifySession']);
  });
});
