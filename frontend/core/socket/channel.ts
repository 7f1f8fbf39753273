import { getUserField, UserField } from '../store';
import { log } from '../diagnostics';
import { channelUrl, forgetSocketServer, getAvailableSocketServer } from './host';
import { createChannel, type Channel } from './reconnecting';
import { TOKENLESS_CHANNELS, type ChannelName } from './texts';

export const NO_TOKEN_MESSAGE = 'Access token is not available';

/**
 * Opens a channel at "/ws/<name>/" of the selected host. Every (re)open sends the access token stored
 * when the channel was created, plus the optional extra field, as the first frame. Resolves to nothing
 * when the channel needs a token and none is stored.
 */
export async function openChannel(
  name: ChannelName,
  extra?: Record<string, unknown>,
): Promise<Channel | undefined> {
  const needsToken = !TOKENLESS_CHANNELS.includes(name);
  const token = needsToken ? await getUserField<string>(UserField.accessToken) : null;
  if (needsToken && !token) {
    log(NO_TOKEN_MESSAGE);
    return undefined;
  }
  const server = await getAvailableSocketServer();
  const channel = createChannel(channelUrl(server, name));
  if (needsToken) {
    const firstFrame = JSON.stringify({ token, ...extra });
    channel.addEventListener('open', () => channel.send(firstFrame));
  }
  channel.addEventListener('error', (event) => {
    log(event, 'WebSocket error:');
    forgetSocketServer();
    // Channels created from now on select their host again; this one keeps its address.
    void getAvailableSocketServer().catch((error: unknown) => log(error, 'WebSocket error:'));
  });
  return channel;
}

export type { Channel };
