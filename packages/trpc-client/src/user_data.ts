/**
 * A user of the API server's own database. Callers rely on `uid`, the id that
 * clinics use as `owner_id` and in `clinicians`; the administration list also
 * shows the optional contact fields.
 */
export interface UserData {
  uid: string;
  email?: string;
  phone?: string;
  /** Milliseconds since the Unix epoch. */
  createdAt?: number;
  firstName?: string;
  lastName?: string;
}
