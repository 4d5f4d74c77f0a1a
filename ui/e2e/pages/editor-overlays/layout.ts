// Where the harness shows its canvas; shared by the page and the test.
export const WIDTH = 300;
export const HEIGHT = 200;
export const ZOOM = 2;
export const CANVAS_LEFT = 40;
export const CANVAS_TOP = 60;
