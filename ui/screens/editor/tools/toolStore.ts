// The editor's tool state with the engine as its owner: an action is worked out by the reducer's
// rules and set on the engine at once; what the page shows is read back from the engine whenever
// it tells of a change (it changes the tool itself, e.g. to select after a shape is made). The page
// keeps only what the engine has no use for: the second colour, the values of the tools not in
// use, the last drawing tool. Before an engine exists, and between engines, the state lives here
// and is given to the next engine when it comes.
import type { SketchEngine } from '../../../engine';
import { readEngineTool, writeEngineTool, type EngineToolValues } from './engineToolState';
import { toolReducer, type ToolAction, type ToolStateValue } from './toolReducer';

type Listener = () => void;

export class ToolStore {
  private state: ToolStateValue;
  private engine: SketchEngine | null = null;
  private readonly listeners = new Set<Listener>();
  private writing = false;

  constructor(initial: ToolStateValue) {
    this.state = initial;
  }

  /** The current state; the same object until something changes. */
  readonly snapshot = (): ToolStateValue => this.state;

  readonly subscribe = (listener: Listener): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  /** Hands the state to the engine and follows its changes until the returned function runs. */
  attach(engine: SketchEngine): () => void {
    this.engine = engine;
    this.write(engine, readEngineTool(engine), this.state);
    engine.onToolStateChanged = () => this.refresh();
    this.refresh();
    return () => {
      if (this.engine !== engine) return;
      this.engine = null;
      if (!engine.destroyed) engine.onToolStateChanged = null;
    };
  }

  dispatch(action: ToolAction): void {
    const engine = this.live();
    const before = this.current();
    const after = toolReducer(before, action);
    if (engine) this.write(engine, before, after);
    // The engine may keep a value other than the one asked for; it has the last word.
    this.publish(engine ? { ...after, ...readEngineTool(engine) } : after);
  }

  private write(engine: SketchEngine, from: EngineToolValues, to: EngineToolValues): void {
    this.writing = true;
    try {
      writeEngineTool(engine, from, to);
    } finally {
      this.writing = false;
    }
  }

  private live(): SketchEngine | null {
    return this.engine && !this.engine.destroyed ? this.engine : null;
  }

  private current(): ToolStateValue {
    const engine = this.live();
    return engine ? { ...this.state, ...readEngineTool(engine) } : this.state;
  }

  private refresh(): void {
    // While an action is being set, its own changes are published once at its end.
    if (this.writing) return;
    const next = this.current();
    // The engine changed the tool itself: the tool it left keeps its values for its return.
    if (next.tool !== this.state.tool) {
      next.memory = { ...this.state.memory, [this.state.tool]: this.state.values };
    }
    this.publish(next);
  }

  private publish(next: ToolStateValue): void {
    if (sameState(this.state, next)) return;
    this.state = next;
    for (const listener of this.listeners) listener();
  }
}

/** Equal field by field, one level into the nested values. */
function sameState(a: ToolStateValue, b: ToolStateValue): boolean {
  return (Object.keys(a) as (keyof ToolStateValue)[]).every((key) => {
    const left = a[key];
    const right = b[key];
    if (left === right) return true;
    if (typeof left !== 'object' || typeof right !== 'object' || !left || !right) return false;
    const leftRecord = left as unknown as Record<string, unknown>;
    const rightRecord = right as unknown as Record<string, unknown>;
    const keys = Object.keys(leftRecord);
    return (
      keys.length === Object.keys(rightRecord).length &&
      keys.every((k) => leftRecord[k] === rightRecord[k])
    );
  });
}
