export * from './commands';
export * from './events';
export * from './host';
export * from './invoke';
export * from './shell';
export * from './types';
