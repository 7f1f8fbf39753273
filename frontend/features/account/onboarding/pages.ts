// The onboarding sequence: eight pages with page dots, then the congratulations page.

export const DOT_COUNT = 8;

export interface OnboardingPage {
  path: string;
  name: string;
  video?: string;
  image?: string;
  title: string;
  subtitle?: string;
  text?: string;
}

const media = (file: string) => `/images/onboarding/${file}`;

export const WELCOME: OnboardingPage = {
  path: '/onboarding/welcome',
  name: 'OnbWelcome',
  image: media('welcome.png'),
  title: 'Hi there!',
  subtitle: 'We will now introduce you to the basic features of velmora',
};

/** The pages between the welcome page and the key-backup page, in order, each with " Next ". */
export const MIDDLE_PAGES: OnboardingPage[] = [
  {
    path: '/onboarding/did',
    name: 'OnbDid',
    video: media('did.webm'),
    title: 'Digital ID',
    subtitle: 'Trust, Privacy, and Transparency in Digital Format',
    text:
      "Introducing the Digital ID section, where trust and privacy converge in a secure, user-friendly format. With a unique QR code linking to your profile and facilitating personal chats, it's more than just identification—it's verification with a commitment to data security. Users can choose to verify their identity, ensuring authentic interactions while their data remains securely stored in our blockchain database. It's your gateway to trusted interactions, fostering a secure digital environment for all users.",
  },
  {
    path: '/onboarding/notifications',
    name: 'OnbNotifications',
    video: media('notifications.webm'),
    title: 'Notifications',
    subtitle: 'Stay in the Loop, Without the Noise',
    text:
      'Replies, mentions, invitations, new messages and events about to start arrive in one place. Choose in the settings which of them reach you, and never miss what matters to you.',
  },
  {
    path: '/onboarding/tags',
    name: 'OnbTags',
    video: media('tags.webm'),
    title: 'Tags and Timelines',
    subtitle: 'Your Interests, Your Feed',
    text:
      'Follow the tags you care about and build named timelines out of them. Posts, events and products carrying your tags come together in a feed that is shaped by you, not by an algorithm.',
  },
  {
    path: '/onboarding/events',
    name: 'OnbEvents',
    video: media('events.webm'),
    title: 'Events',
    subtitle: 'Plan, Invite and Meet',
    text:
      'Create personal and public events, invite friends, chats and blogs, and keep every date in your calendar. Each event has its own chat, so planning and talking happen in the same place.',
  },
  {
    path: '/onboarding/chats',
    name: 'OnbChats',
    video: media('chats.webm'),
    title: 'Chats',
    subtitle: 'Personal, Public and Event Conversations',
    text:
      'Write to one person or to thousands. Share photos, videos, files and voice messages, run polls, react to messages, and call anyone with audio or video right from the conversation.',
  },
  {
    path: '/onboarding/blogs',
    name: 'OnbBlogs',
    video: media('blogs.webm'),
    title: 'Blogs',
    subtitle: 'Share Your Voice with the World',
    text:
      'Start a blog, publish posts and short moments, and follow the authors you like. Comments and reactions bring your readers into the conversation, and feed categories keep your reading organised.',
  },
];

export const KEY_BACKUP: OnboardingPage = {
  path: '/onboarding/key-backup',
  name: 'OnbSave-an-encryption-key-backup',
  image: media('key.png'),
  title: 'Save/Restore an encryption key backup',
  subtitle: 'Safeguarding Your Data, Empowering Collaboration',
  text:
    'Introducing a feature that allows you to securely save and restore encryption keys, ensuring the protection of your data. Additionally, you can seamlessly share photos, videos, and files with friends and business partners, fostering collaboration while maintaining privacy and security.',
};

export const CONGRATULATIONS: OnboardingPage = {
  path: '/onboarding/congratulations',
  name: 'OnbCongratulations',
  title: 'Congratulations!',
  subtitle: 'You have successfully configured the application. Now you can start using it.',
};

/** Every page in the order the user walks through them. */
export const ONBOARDING_SEQUENCE: OnboardingPage[] = [WELCOME, ...MIDDLE_PAGES, KEY_BACKUP, CONGRATULATIONS];

export function pageByName(name: string): OnboardingPage {
  const page = ONBOARDING_SEQUENCE.find((candidate) => candidate.name === name);
  if (!page) throw new Error(`Unknown onboarding page ${name}`);
  return page;
}

/** The page after this one; the dot of a page is its 1-based place among the first eight. */
export function nextPath(name: string): string {
  const index = ONBOARDING_SEQUENCE.findIndex((page) => page.name === name);
  return ONBOARDING_SEQUENCE[index + 1]?.path ?? '/timeline';
}

export function dotOf(name: string): number | undefined {
  const index = ONBOARDING_SEQUENCE.findIndex((page) => page.name === name);
  return index >= 0 && index < DOT_COUNT ? index + 1 : undefined;
}
