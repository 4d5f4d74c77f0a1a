// The preferences are shared with the cloud clients; screens keep importing them from here.
export * from '../../shared/preferences';
