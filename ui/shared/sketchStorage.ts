/** Where a sketch is kept: on this computer or in the user's account. */
export type SketchStorage = 'computer' | 'account';
