// Every name the local store knows: its records, the fields of each and the settings.
// Nothing else in the client spells these texts.

export const RecordKey = {
  userData: 'localUserData',
  settings: 'localSettingsData',
  contactList: 'localContactList',
  appCache: 'LocalAppCache',
  filesAttachments: 'localFilesAttachments',
  attachmentsFilesChunk: 'localAttachmentsFilesChunk',
} as const;
export type RecordKey = (typeof RecordKey)[keyof typeof RecordKey];

/** Records kept as encrypted text; the others are stored as they are. */
export const ENCRYPTED_RECORDS: readonly RecordKey[] = [
  RecordKey.userData,
  RecordKey.settings,
  RecordKey.contactList,
  RecordKey.appCache,
];
export const PLAIN_RECORDS: readonly RecordKey[] = [RecordKey.filesAttachments, RecordKey.attachmentsFilesChunk];

export const UserField = {
  accessToken: 'access_token',
  refreshToken: 'refresh_token',
  username: 'username',
  avatar: 'avatar',
  firstName: 'first_name',
  lastName: 'last_name',
  thirdName: 'third_name',
  mainEmail: 'main_email',
  mainPhone: 'main_phone',
  timezone: 'timezone',
  weekStart: 'week_start',
  isPremium: 'is_premium',
  isSpecialist: 'is_specialist',
  showedOnboarding: 'showed_onboarding',
  hasDigitalId: 'has_digital_id',
  realPhoto: 'real_photo',
  hasSpecialistCard: 'has_specialist_card',
  extraEmails: 'extra_emails',
  extraPhones: 'extra_phones',
  counters: 'counters',
  sessionLastUrl: 'session_last_url',
  oldMessage: 'oldMessage',
  oldComment: 'old_comment',
} as const;
export type UserField = (typeof UserField)[keyof typeof UserField];

/** Flags are stored as the texts "true" and "false", never as booleans. */
export const Setting = {
  theme: 'theme',
  language: 'language',
  pushNotifications: 'pushNotificationsValue',
  emailNotifications: 'emailNotificationsValue',
  chatInvitationNotifications: 'chatInvitationNotificationsValue',
  blogInvitationNotifications: 'blogInvitationNotificationsValue',
  eventInvitationNotifications: 'eventInvitationNotificationsValue',
  notificationsWhenReply: 'notificationsWhenReplyValue',
  notificationsWhenQuoted: 'notificationsWhenQuotedValue',
  notificationsWhenMentioned: 'notificationsWhenMentionedValue',
  notificationsOfNewMessages: 'notificationsOfNewMessagesValue',
  notificationsOnEventStart: 'notificationsOnEventStartValue',
  missedCallNotifications: 'missedCallNotificationsValue',
  restoreApplicationState: 'restoreApplicationStateValue',
  useDeviceTimezone: 'useDeviceTimezoneValue',
  enablePreview: 'enablePreview',
  useFirstDayOfTheWeekBasedOnCurrentLocation: 'useFirstDayOfTheWeekBasedOnCurrentLocationValue',
  debugMode: 'debugModeValue',
  fingerprintFaceIdProtection: 'fingerprintFaceIdProtectionValue',
  preventScreenshots: 'preventScreenshotsValue',
  createP2PChats: 'createP2PChatsValue',
  replaceFavoriteWithChats: 'replaceFavoriteWithChatsValue',
  replaceMomentsWithBlogs: 'replaceMomentsWithBlogsValue',
  replaceCallsWithContacts: 'replaceCallsWithContactsValue',
  showSearchBar: 'showSearchBarValue',
  showRealPhoto: 'showRealPhotoValue',
  subscribedBlogsMoments: 'subscribedBlogsMomentsValue',
  collectStatistics: 'collectStatisticsValue',
  collectReports: 'collectReportsValue',
} as const;
export type Setting = (typeof Setting)[keyof typeof Setting];

/** Settings whose absence stands for "true"; the start-up code writes them when missing. */
export const SETTINGS_DEFAULT_TRUE: readonly Setting[] = [
  Setting.pushNotifications,
  Setting.emailNotifications,
  Setting.chatInvitationNotifications,
  Setting.blogInvitationNotifications,
  Setting.eventInvitationNotifications,
  Setting.notificationsWhenReply,
  Setting.notificationsWhenQuoted,
  Setting.notificationsWhenMentioned,
  Setting.notificationsOfNewMessages,
  Setting.notificationsOnEventStart,
  Setting.missedCallNotifications,
  Setting.restoreApplicationState,
  Setting.useDeviceTimezone,
  Setting.enablePreview,
];

export const ContactListField = { velmora: 'velmora', other: 'other' } as const;
export const AppCacheField = { tags: 'tags' } as const;
export const UploadQueueField = { attachmentsLocal: 'attachmentsLocal' } as const;
export const ChunkProgressField = { attachmentsChunkLocal: 'attachmentsChunkLocal' } as const;

export const FLAG_TRUE = 'true';
export const FLAG_FALSE = 'false';
