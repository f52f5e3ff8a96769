// The maker's public addresses that the page frame links to.
export const QUORVANE_HOME_PAGE_URL = 'https://quorvane.com';
export const QUORVANE_INFORMATION_CENTER_URL = 'https://quorvane.com/information-center';
export const QUORVANE_SUPPORT_MAILTO = 'mailto:support@quorvane.com';
export const QUORVANE_CREDIT_LINE = '© Quorvane. Electrical body scanning for clinics.';
