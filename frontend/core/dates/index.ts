// Date forms shared by the screens. All inputs are Unix seconds, shown in local time.
// Every screen text is English, so month names and AM/PM come from the "en-US" forms.

const LOCALE = 'en-US';
const DAY_MS = 86_400_000;

const two = (value: number) => String(value).padStart(2, '0');

function startOfDay(date: Date): number {
  return new Date(date.getFullYear(), date.getMonth(), date.getDate()).getTime();
}

/** 0 for today, 1 for yesterday, … counted in local calendar days. */
function daysAgo(date: Date, now: Date): number {
  return Math.round((startOfDay(now) - startOfDay(date)) / DAY_MS);
}

/** The local short time: "3:05 PM". */
export function timeForm(seconds: number): string {
  return new Date(seconds * 1000).toLocaleTimeString(LOCALE, { hour: 'numeric', minute: '2-digit' });
}

/** Two-digit 12-hour time with AM/PM: "03:05 PM". */
function twelveHourTime(date: Date): string {
  const hours = date.getHours() % 12 || 12;
  return `${two(hours)}:${two(date.getMinutes())} ${date.getHours() < 12 ? 'AM' : 'PM'}`;
}

function dottedDate(date: Date): string {
  return `${two(date.getDate())}.${two(date.getMonth() + 1)}.${date.getFullYear()}`;
}

/** Today: "3:05 PM"; yesterday: "Yesterday"; this year: "Mar 5"; older: "Mar 5, 2023". */
export function shortForm(seconds: number, now: Date = new Date()): string {
  const date = new Date(seconds * 1000);
  const ago = daysAgo(date, now);
  if (ago === 0) return timeForm(seconds);
  if (ago === 1) return 'Yesterday';
  if (date.getFullYear() === now.getFullYear()) {
    return date.toLocaleDateString(LOCALE, { month: 'short', day: 'numeric' });
  }
  return date.toLocaleDateString(LOCALE, { month: 'short', day: 'numeric', year: 'numeric' });
}

/** "Today, 03:05 PM", "Yesterday, 03:05 PM", else "14.12.2026, 03:05 PM". */
export function dayAndTimeForm(seconds: number, now: Date = new Date()): string {
  const date = new Date(seconds * 1000);
  const ago = daysAgo(date, now);
  const day = ago === 0 ? 'Today' : ago === 1 ? 'Yesterday' : dottedDate(date);
  return `${day}, ${twelveHourTime(date)}`;
}

/** "05.03.2024 at 14:07:09". */
export function longForm(seconds: number): string {
  const date = new Date(seconds * 1000);
  return `${dottedDate(date)} at ${two(date.getHours())}:${two(date.getMinutes())}:${two(date.getSeconds())}`;
}

/** Current Unix seconds. */
export function nowSeconds(): number {
  return Math.floor(Date.now() / 1000);
}
