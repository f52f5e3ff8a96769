/** The keyed cache's entry for the list of every clinic. */
export const AllClinicsListLocalCacheKey = '/api/clinics/list/all';
/** The keyed cache's entry for the list of every user. */
export const allUsersAdminSWRCacheKey = '/api/admin/users/list';
