// Pure rules of polls.

/** `percentage_votes` is a percentage (0..100) of all votes of the poll; the bar's width. */
export function fillPercent(percentage: number | null | undefined): number {
  const value = Number(percentage) || 0;
  return Math.max(0, Math.min(100, value));
}

/** A choice for a poll: single choice keeps only the latest, multiple choice toggles. */
export function toggleChoice(selected: readonly string[], optionId: string, multiple: boolean): string[] {
  if (!multiple) return [optionId];
  return selected.includes(optionId) ? selected.filter((id) => id !== optionId) : [...selected, optionId];
}

/** The poll dialog's header button: "Done" for a question that is not blank with two options or more. */
export function pollDialogReady(question: string, options: readonly string[]): boolean {
  return question.trim().length > 0 && options.filter((option) => option.trim()).length >= 2;
}

/** An option can be added when it has more than one character. */
export function canAddOption(text: string): boolean {
  return text.length > 1;
}

/** What the poll creation dialog hands over. */
export interface PollDraft {
  question: string;
  description: string;
  anonymous: boolean;
  multiple: boolean;
  options: string[];
}
