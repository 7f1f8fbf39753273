// Fetches the account info off the page's thread for the diagnostics screen.
interface AccountInfoRequest {
  url: string;
  token: string;
}

self.onmessage = async (event: MessageEvent<AccountInfoRequest>) => {
  const { url, token } = event.data;
  try {
    const response = await fetch(url, { headers: { Authorization: `Bearer ${token}` } });
    const body: unknown = await response.json().catch(() => null);
    self.postMessage({ status: response.status, body });
  } catch (error) {
    self.postMessage({ status: 0, error: error instanceof Error ? error.message : String(error) });
  }
};
