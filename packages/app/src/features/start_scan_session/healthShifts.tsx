import { createContext, useContext, useMemo, useState, type ReactNode } from 'react';
import { noHealthShifts, type IHealthFieldShift } from './schemas';

interface HealthShiftsContextValue {
  shifts: IHealthFieldShift;
  setShift: (name: keyof IHealthFieldShift, value: boolean) => void;
}

const HealthShiftsContext = createContext<HealthShiftsContextValue | null>(null);

/** Keeps the health shifts for the whole wizard, so they survive moving between its steps. */
export function PatientHealthInfoShiftsProvider({ children }: { children?: ReactNode }) {
  const [shifts, setShifts] = useState(noHealthShifts);
  const value = useMemo<HealthShiftsContextValue>(
    () => ({ shifts, setShift: (name, on) => setShifts((current) => ({ ...current, [name]: on })) }),
    [shifts],
  );
  return <HealthShiftsContext.Provider value={value}>{children}</HealthShiftsContext.Provider>;
}

function useHealthShiftsContext(): HealthShiftsContextValue {
  const context = useContext(HealthShiftsContext);
  if (context === null) throw new Error('Health shifts are read outside PatientHealthInfoShiftsProvider');
  return context;
}

export const useHealthShifts = (): IHealthFieldShift => useHealthShiftsContext().shifts;
export const useHasHealthShifted = (name: keyof IHealthFieldShift): boolean => useHealthShiftsContext().shifts[name];
export function useSetHealthShifted(name: keyof IHealthFieldShift): (value: boolean) => void {
  const { setShift } = useHealthShiftsContext();
  return (value) => setShift(name, value);
}
