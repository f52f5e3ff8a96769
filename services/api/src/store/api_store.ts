import type {
  Assessment,
  Biometric,
  Clinic,
  PaginationOptions,
  PatientRef,
  ScanSession,
  ScanTagRef,
  UploadedScan,
  UploadedScanSessionProfile,
  ZonesGroupDefinition,
} from '@quorvane/common';
import type { OwnershipDefinition } from '@quorvane/common';
import { TABLES, type SqliteDatabase } from './database';

/** A user of the app database; patients are users too. */
export interface StoredUser {
  uid: string;
  auth0?: string;
  email?: string;
  phone?: string;
  firstName?: string;
  middleName?: string;
  lastName?: string;
  createdAt: number;
  updatedAt?: number;
  legacy?: boolean;
  [extra: string]: unknown;
}

/** The clinic without its member list, which lives in its own table. */
export type StoredClinic = Omit<Clinic, 'clinicians'>;

function parse<T>(row: { doc: string } | undefined): T | undefined {
  return row ? (JSON.parse(row.doc) as T) : undefined;
}

function parseAll<T>(rows: { doc: string }[]): T[] {
  return rows.map((row) => JSON.parse(row.doc) as T);
}

function pageClause(pagination: PaginationOptions | undefined): { sql: string; params: number[] } {
  if (!pagination) return { sql: '', params: [] };
  return {
    sql: ' LIMIT ? OFFSET ?',
    params: [pagination.page_size, pagination.page_index * pagination.page_size],
  };
}

export function ownerKey(ownership: OwnershipDefinition): string {
  return 'global' in ownership ? 'global' : `clinic:${ownership.clinic_id}`;
}

export function ownerClinicId(ownership: OwnershipDefinition): string | null {
  return 'clinic_id' in ownership ? ownership.clinic_id : null;
}

/** Every statement takes its values as parameters; no text from a request is spliced into SQL. */
export class ApiStore {
  constructor(readonly db: SqliteDatabase) {}

  transaction<T>(work: () => T): T {
    return this.db.transaction(work)();
  }

  clearAll(): void {
    this.transaction(() => {
      for (const table of TABLES) this.db.prepare(`DELETE FROM ${table}`).run();
    });
  }

  // Users

  userByUid(uid: string): StoredUser | undefined {
    return parse(this.db.prepare('SELECT doc FROM users WHERE uid = ?').get(uid) as never);
  }

  usersBySubject(sub: string): StoredUser[] {
    return parseAll(this.db.prepare('SELECT doc FROM users WHERE auth0_sub = ? ORDER BY rowid').all(sub) as never);
  }

  allUsers(): StoredUser[] {
    return parseAll(this.db.prepare('SELECT doc FROM users ORDER BY rowid').all() as never);
  }

  insertUser(user: StoredUser): void {
    this.db
      .prepare('INSERT INTO users (uid, auth0_sub, doc) VALUES (?, ?, ?)')
      .run(user.uid, user.auth0 ?? null, JSON.stringify(user));
  }

  // Clinics

  clinic(clinicId: string): Clinic | undefined {
    const stored = parse<StoredClinic>(
      this.db.prepare('SELECT doc FROM clinics WHERE clinic_id = ?').get(clinicId) as never,
    );
    return stored && this.withClinicians(stored);
  }

  private withClinicians(clinic: StoredClinic): Clinic {
    const rows = this.db
      .prepare('SELECT clinician_id FROM clinic_clinicians WHERE clinic_id = ? ORDER BY rowid')
      .all(clinic.clinic_id) as { clinician_id: string }[];
    return { ...clinic, clinicians: rows.map((row) => row.clinician_id) };
  }

  allClinics(): Clinic[] {
    const stored = parseAll<StoredClinic>(this.db.prepare('SELECT doc FROM clinics ORDER BY rowid').all() as never);
    return stored.map((clinic) => this.withClinicians(clinic));
  }

  clinicsOwnedBy(userId: string): Clinic[] {
    const stored = parseAll<StoredClinic>(
      this.db.prepare('SELECT doc FROM clinics WHERE owner_id = ? ORDER BY rowid').all(userId) as never,
    );
    return stored.map((clinic) => this.withClinicians(clinic));
  }

  clinicsWithClinician(userId: string): Clinic[] {
    const stored = parseAll<StoredClinic>(
      this.db
        .prepare(
          `SELECT c.doc FROM clinics c JOIN clinic_clinicians m ON m.clinic_id = c.clinic_id
           WHERE m.clinician_id = ? ORDER BY c.rowid`,
        )
        .all(userId) as never,
    );
    return stored.map((clinic) => this.withClinicians(clinic));
  }

  isClinicMember(clinicId: string, userId: string): boolean {
    const row = this.db
      .prepare(
        `SELECT 1 FROM clinics WHERE clinic_id = ? AND owner_id = ?
         UNION SELECT 1 FROM clinic_clinicians WHERE clinic_id = ? AND clinician_id = ?`,
      )
      .get(clinicId, userId, clinicId, userId);
    return row !== undefined;
  }

  insertClinic(clinic: Clinic): void {
    const { clinicians = [], ...stored } = clinic;
    this.transaction(() => {
      this.db
        .prepare('INSERT INTO clinics (clinic_id, owner_id, doc) VALUES (?, ?, ?)')
        .run(stored.clinic_id, stored.owner_id, JSON.stringify(stored));
      for (const clinician of clinicians) this.addClinician(stored.clinic_id, clinician);
    });
  }

  addClinician(clinicId: string, userId: string): void {
    this.db
      .prepare('INSERT OR IGNORE INTO clinic_clinicians (clinic_id, clinician_id) VALUES (?, ?)')
      .run(clinicId, userId);
  }

  removeClinician(clinicId: string, userId: string): void {
    this.db
      .prepare('DELETE FROM clinic_clinicians WHERE clinic_id = ? AND clinician_id = ?')
      .run(clinicId, userId);
  }

  updateClinic(clinic: StoredClinic): void {
    this.db
      .prepare('UPDATE clinics SET owner_id = ?, doc = ? WHERE clinic_id = ?')
      .run(clinic.owner_id, JSON.stringify(clinic), clinic.clinic_id);
  }

  // Patients of clinics

  clinicPatient(clinicId: string, userId: string): PatientRef | undefined {
    return parse(
      this.db
        .prepare('SELECT doc FROM clinic_patients WHERE clinic_id = ? AND user_id = ?')
        .get(clinicId, userId) as never,
    );
  }

  clinicsOfPatient(userId: string): string[] {
    const rows = this.db
      .prepare('SELECT clinic_id FROM clinic_patients WHERE user_id = ? ORDER BY rowid')
      .all(userId) as { clinic_id: string }[];
    return rows.map((row) => row.clinic_id);
  }

  patientsOfClinic(clinicId: string, pagination?: PaginationOptions): PatientRef[] {
    const page = pageClause(pagination);
    return parseAll(
      this.db
        .prepare(`SELECT doc FROM clinic_patients WHERE clinic_id = ? ORDER BY rowid${page.sql}`)
        .all(clinicId, ...page.params) as never,
    );
  }

  allPatients(pagination?: PaginationOptions): PatientRef[] {
    const page = pageClause(pagination);
    return parseAll(
      this.db.prepare(`SELECT doc FROM clinic_patients ORDER BY rowid${page.sql}`).all(...page.params) as never,
    );
  }

  insertClinicPatient(patient: PatientRef): void {
    this.db
      .prepare('INSERT INTO clinic_patients (clinic_id, user_id, doc) VALUES (?, ?, ?)')
      .run(patient.clinic_id, patient.user_id, JSON.stringify(patient));
  }

  // Biometrics

  insertBiometric(biometric: Biometric): void {
    this.db
      .prepare('INSERT INTO biometrics (patient_id, clinic_id, doc) VALUES (?, ?, ?)')
      .run(biometric.patient_id, biometric.clinic_id ?? null, JSON.stringify(biometric));
  }

  allBiometrics(): Biometric[] {
    return parseAll(this.db.prepare('SELECT doc FROM biometrics ORDER BY biometric_id').all() as never);
  }

  // Assessments

  assessment(assessmentId: string): Assessment | undefined {
    return parse(this.db.prepare('SELECT doc FROM assessments WHERE assessment_id = ?').get(assessmentId) as never);
  }

  assessmentsOfClinic(clinicId: string): Assessment[] {
    return parseAll(
      this.db.prepare('SELECT doc FROM assessments WHERE clinic_id = ? ORDER BY rowid').all(clinicId) as never,
    );
  }

  globalAssessments(): Assessment[] {
    return parseAll(
      this.db.prepare('SELECT doc FROM assessments WHERE clinic_id IS NULL ORDER BY rowid').all() as never,
    );
  }

  insertAssessment(assessment: Assessment): void {
    this.db
      .prepare('INSERT INTO assessments (assessment_id, clinic_id, doc) VALUES (?, ?, ?)')
      .run(assessment.assessment_id, ownerClinicId(assessment.ownership), JSON.stringify(assessment));
  }

  // Scan sessions

  session(sessionId: string): ScanSession | undefined {
    return parse(this.db.prepare('SELECT doc FROM scan_sessions WHERE session_id = ?').get(sessionId) as never);
  }

  sessionsOfPatient(patientId: string, clinicId: string): ScanSession[] {
    return parseAll(
      this.db
        .prepare('SELECT doc FROM scan_sessions WHERE patient_id = ? AND clinic_id = ? ORDER BY rowid')
        .all(patientId, clinicId) as never,
    );
  }

  allSessions(pagination?: PaginationOptions): ScanSession[] {
    const page = pageClause(pagination);
    return parseAll(
      this.db.prepare(`SELECT doc FROM scan_sessions ORDER BY rowid${page.sql}`).all(...page.params) as never,
    );
  }

  insertSession(session: ScanSession): void {
    this.db
      .prepare('INSERT INTO scan_sessions (session_id, clinic_id, patient_id, doc) VALUES (?, ?, ?, ?)')
      .run(session.session_id, session.clinic_id ?? null, session.patient_id, JSON.stringify(session));
  }

  notes(sessionId: string): string | null {
    const row = this.db.prepare('SELECT notes FROM scan_sessions WHERE session_id = ?').get(sessionId) as
      | { notes: string | null }
      | undefined;
    return row?.notes ?? null;
  }

  setNotes(sessionId: string, notes: string): void {
    this.db.prepare('UPDATE scan_sessions SET notes = ? WHERE session_id = ?').run(notes, sessionId);
  }

  // Scans

  scan(scanId: string): UploadedScan | undefined {
    return parse(this.db.prepare('SELECT doc FROM scans WHERE scan_id = ?').get(scanId) as never);
  }

  scansWhere(
    filter: { patient_id?: string; clinic_id?: string; session_id?: string },
    pagination?: PaginationOptions,
  ): UploadedScan[] {
    const conditions: string[] = [];
    const params: string[] = [];
    // Column names come from this fixed list, never from the request.
    for (const column of ['patient_id', 'clinic_id', 'session_id'] as const) {
      const value = filter[column];
      if (value !== undefined) {
        conditions.push(`${column} = ?`);
        params.push(value);
      }
    }
    const where = conditions.length ? ` WHERE ${conditions.join(' AND ')}` : '';
    const page = pageClause(pagination);
    return parseAll(
      this.db
        .prepare(`SELECT doc FROM scans${where} ORDER BY rowid${page.sql}`)
        .all(...params, ...page.params) as never,
    );
  }

  insertScan(scan: UploadedScan): void {
    this.db
      .prepare('INSERT INTO scans (scan_id, patient_id, clinic_id, session_id, doc) VALUES (?, ?, ?, ?, ?)')
      .run(
        scan.scan_id,
        scan.patient_id,
        scan.clinic_id ?? null,
        scan.session_id ?? null,
        JSON.stringify(scan),
      );
  }

  // Scan tags

  tagRef(scanTagRefId: string): ScanTagRef | undefined {
    return parse(
      this.db.prepare('SELECT doc FROM scan_tag_refs WHERE scan_tag_ref_id = ?').get(scanTagRefId) as never,
    );
  }

  tagsOfSession(sessionId: string): ScanTagRef[] {
    return parseAll(
      this.db.prepare('SELECT doc FROM scan_tag_refs WHERE session_id = ? ORDER BY rowid').all(sessionId) as never,
    );
  }

  allTags(): ScanTagRef[] {
    return parseAll(this.db.prepare('SELECT doc FROM scan_tag_refs ORDER BY rowid').all() as never);
  }

  insertTagRef(tag: ScanTagRef): void {
    this.db
      .prepare('INSERT INTO scan_tag_refs (scan_tag_ref_id, session_id, doc) VALUES (?, ?, ?)')
      .run(tag.scan_tag_ref_id, tag.session_id, JSON.stringify(tag));
  }

  // Zones groups

  zonesGroup(zonesGroupId: string): ZonesGroupDefinition | undefined {
    return parse(
      this.db.prepare('SELECT doc FROM zones_groups WHERE zones_group_id = ?').get(zonesGroupId) as never,
    );
  }

  zonesGroupsOfClinic(clinicId: string): ZonesGroupDefinition[] {
    return parseAll(
      this.db.prepare('SELECT doc FROM zones_groups WHERE clinic_id = ? ORDER BY rowid').all(clinicId) as never,
    );
  }

  globalZonesGroups(): ZonesGroupDefinition[] {
    return parseAll(
      this.db.prepare('SELECT doc FROM zones_groups WHERE clinic_id IS NULL ORDER BY rowid').all() as never,
    );
  }

  saveZonesGroup(group: ZonesGroupDefinition): void {
    this.db
      .prepare(
        `INSERT INTO zones_groups (zones_group_id, clinic_id, doc) VALUES (?, ?, ?)
         ON CONFLICT (zones_group_id) DO UPDATE SET clinic_id = excluded.clinic_id, doc = excluded.doc`,
      )
      .run(group.zones_group_id, ownerClinicId(group.ownership), JSON.stringify(group));
  }

  // Session profiles

  sessionProfile(ownership: OwnershipDefinition): UploadedScanSessionProfile | undefined {
    return parse(
      this.db.prepare('SELECT doc FROM session_profiles WHERE owner_key = ?').get(ownerKey(ownership)) as never,
    );
  }

  saveSessionProfile(profile: UploadedScanSessionProfile): void {
    this.db
      .prepare(
        `INSERT INTO session_profiles (owner_key, doc) VALUES (?, ?)
         ON CONFLICT (owner_key) DO UPDATE SET doc = excluded.doc`,
      )
      .run(ownerKey(profile.ownership), JSON.stringify(profile));
  }
}
