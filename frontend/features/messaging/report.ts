// Seam to the report-content dialog of the profiles feature. Until that feature registers its dialog
// here, reporting says so instead of pretending to have sent a report.
import { log } from '@core/diagnostics';
import { showToast } from './dialogs';

type ReportDialog = (item: Record<string, unknown>) => Promise<void>;
let dialog: ReportDialog | null = null;

/** Called by the feature that owns the report form. */
export function registerReportDialog(open: ReportDialog): void {
  dialog = open;
}

export async function reportContent(item: Record<string, unknown>): Promise<void> {
  if (dialog) return dialog(item);
  log(item, 'Messaging - reportContent() no report form is registered:');
  await showToast('Reporting is not available yet');
}
