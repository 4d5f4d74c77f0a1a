/** Tells the library that a sketch arrived in it from elsewhere (an accepted share). */
export const LIBRARY_CHANGED_EVENT = 'quillmoth:library-changed';
