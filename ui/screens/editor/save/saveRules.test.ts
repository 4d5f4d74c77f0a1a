import { describe, expect, it } from 'vitest';
import { finishedTitle, initialTitle, typedTitle } from './saveRules';

describe('title rules', () => {
  it.each([
    ['', 'Untitled sketch'],
    ['   ', 'Untitled sketch'],
    [' Harbour ', ' Harbour '],
    ['Harbour', 'Harbour'],
  ])('ending the edit of %j gives %j', (typed, title) => {
    expect(finishedTitle(typed)).toBe(title);
  });

  it('keeps at most 60 characters without splitting one', () => {
    expect(typedTitle('a'.repeat(61))).toBe('a'.repeat(60));
    expect([...typedTitle('🎨'.repeat(61))]).toHaveLength(60);
  });

  it('starts from the launch title, or "Untitled sketch"', () => {
    expect(initialTitle({ title: '' })).toBe('Untitled sketch');
    expect(initialTitle({ title: 'Harbour' })).toBe('Harbour');
  });
});
