/** The signed-in user's display name: first, third and last name joined by single blanks. */
export function displayName(first: string | null, third: string | null, last: string | null): string {
  return [first, third, last].filter((part) => part && part.trim()).join(' ');
}
