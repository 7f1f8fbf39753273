export { useChannel, type ChannelFrameHandler, type UseChannelOptions } from './useChannel';
export { openChannel, NO_TOKEN_MESSAGE, type Channel } from './channel';
export { channelOptions, createChannel } from './reconnecting';
export { getAvailableSocketServer, forgetSocketServer, channelUrl, NO_SERVER_MESSAGE } from './host';
export { AUTH_SUCCESSFUL, TOKEN_INVALID, NOTHING_TO_REPORT, type ChannelName } from './texts';
export {
  useCounters,
  emptyCounters,
  mergeCounters,
  type CountersRecord,
  type ChatCounter,
  type LastMessage,
  type LastMessageContent,
} from './counters';
export { getCounters, syncCounters, getCallIntents, type CallIntent } from './api';
export {
  initCountersChannel,
  handleCountersMessage,
  CallsChannelKeeper,
  checkIncomingCall,
  isCallCheckDenied,
  type CallsContext,
} from './rootChannels';
