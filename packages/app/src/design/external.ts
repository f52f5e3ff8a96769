// Opening pages outside the client (the maker's site, its support mailbox).
export { openExternalURL } from '../utils/externalLinks';
