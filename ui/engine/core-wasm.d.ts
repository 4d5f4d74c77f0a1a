// Types of the Emscripten loader of core.wasm (built into build/wasm/out).
declare module '@core-wasm/core.mjs' {
  export interface CoreModuleOptions {
    wasmBinary?: ArrayBuffer | Uint8Array;
    locateFile?: (path: string, scriptDirectory: string) => string;
  }
  export interface CoreModule {
    coreVersion(): string;
  }
  const createQuillmothCore: (options?: CoreModuleOptions) => Promise<CoreModule>;
  export default createQuillmothCore;
}

declare module '@core-wasm/core.wasm?url' {
  const url: string;
  export default url;
}
