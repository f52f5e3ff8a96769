export const platformLabel = 'web';
