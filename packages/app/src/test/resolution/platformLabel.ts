export const platformLabel = 'shared';
