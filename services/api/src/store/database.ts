import fs from 'node:fs';
import path from 'node:path';
import Database from 'better-sqlite3';

export type SqliteDatabase = Database.Database;

// Records are kept as JSON documents beside the columns they are looked up by,
// so an answer is the stored record itself. Insertion order (rowid) is the
// order lists are answered in.
const SCHEMA = `
CREATE TABLE IF NOT EXISTS users (
  uid TEXT PRIMARY KEY,
  auth0_sub TEXT UNIQUE,
  doc TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS clinics (
  clinic_id TEXT PRIMARY KEY,
  owner_id TEXT NOT NULL,
  doc TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS clinic_clinicians (
  clinic_id TEXT NOT NULL REFERENCES clinics(clinic_id),
  clinician_id TEXT NOT NULL,
  PRIMARY KEY (clinic_id, clinician_id)
);
CREATE TABLE IF NOT EXISTS clinic_patients (
  clinic_id TEXT NOT NULL REFERENCES clinics(clinic_id),
  user_id TEXT NOT NULL,
  doc TEXT NOT NULL,
  PRIMARY KEY (clinic_id, user_id)
);
CREATE TABLE IF NOT EXISTS biometrics (
  biometric_id INTEGER PRIMARY KEY AUTOINCREMENT,
  patient_id TEXT NOT NULL,
  clinic_id TEXT,
  doc TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS assessments (
  assessment_id TEXT PRIMARY KEY,
  clinic_id TEXT,
  doc TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS scan_sessions (
  session_id TEXT PRIMARY KEY,
  clinic_id TEXT,
  patient_id TEXT NOT NULL,
  notes TEXT,
  doc TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS scans (
  scan_id TEXT PRIMARY KEY,
  patient_id TEXT NOT NULL,
  clinic_id TEXT,
  session_id TEXT,
  doc TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS scans_by_session ON scans(session_id);
CREATE INDEX IF NOT EXISTS scans_by_clinic ON scans(clinic_id);
CREATE TABLE IF NOT EXISTS scan_tag_refs (
  scan_tag_ref_id TEXT PRIMARY KEY,
  session_id TEXT NOT NULL,
  doc TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS zones_groups (
  zones_group_id TEXT PRIMARY KEY,
  clinic_id TEXT,
  doc TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS session_profiles (
  owner_key TEXT PRIMARY KEY,
  doc TEXT NOT NULL
);
`;

export const TABLES = [
  'scan_tag_refs',
  'scans',
  'scan_sessions',
  'biometrics',
  'clinic_patients',
  'clinic_clinicians',
  'assessments',
  'zones_groups',
  'session_profiles',
  'clinics',
  'users',
] as const;

export function openDatabase(databasePath: string): SqliteDatabase {
  if (databasePath !== ':memory:') {
    fs.mkdirSync(path.dirname(databasePath), { recursive: true });
  }
  const db = new Database(databasePath);
  db.pragma('journal_mode = WAL');
  db.pragma('foreign_keys = ON');
  db.exec(SCHEMA);
  return db;
}
