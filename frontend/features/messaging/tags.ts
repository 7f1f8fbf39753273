// Tag input of the item tag editor: "#Summer Fun" shows "#summer_fun" and sends "summer fun".

export function tagToSendOf(typed: string): string {
  return (typed.startsWith('#') ? typed.slice(1) : typed).toLowerCase();
}

export function shownTag(typed: string): string {
  if (!typed) return '';
  return `#${typed.replace(/^#+/, '')}`.replace(/\s/g, '_').toLowerCase();
}
