import type { RouteRecordRaw } from 'vue-router';
import { config } from '@core/config';

// The file manager screens come with a later change. Outside production builds the page gets a
// hook through which browser tests and the upload benchmark drive the uploader directly.
if (!config.isProduction) void import('./testHook').then((hook) => hook.installFilesTestHook());

export const routes: RouteRecordRaw[] = [];
