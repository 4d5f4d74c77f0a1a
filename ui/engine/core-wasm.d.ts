// The Emscripten loader of core.wasm (built into build/wasm/out). Its types live in coreTypes.ts.
declare module '@core-wasm/core.mjs' {
  const createQuillmothCore: (
    options?: import('./coreTypes').CoreModuleOptions,
  ) => Promise<import('./coreTypes').CoreModule>;
  export default createQuillmothCore;
}

declare module '@core-wasm/core.wasm?url' {
  const url: string;
  export default url;
}
