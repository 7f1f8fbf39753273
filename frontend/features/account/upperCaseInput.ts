/** `ionInput` handler of the code fields: the typed text in capitals, shown as such at once. */
export function upperCaseInput(event: Event): string {
  const target = event.target as HTMLInputElement & { value?: string | null };
  const value = (target.value ?? '').toUpperCase();
  target.value = value;
  return value;
}
