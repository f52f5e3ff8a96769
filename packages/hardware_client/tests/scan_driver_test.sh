#!/bin/sh
# Runs the scan driver against the simulated Kestrin: one full scan with the
# real waits (245 progress lines, then the matrix), and the fault scenarios
# with the code text each must end with.
set -u
driver="$1"
status=0
fail() { echo "FAIL: $*"; status=1; }

out=$("$driver" --simulated) || fail "healthy scan exited $?"
reports=$(printf '%s\n' "$out" | grep -c '^{"front_electrode_index":[0-6],"back_electrode_index":[0-6],"sample_index":[0-4],"measurement_value":[0-9]*\.0,"timestamp_ms":[0-9]*}$')
[ "$reports" -eq 245 ] || fail "expected 245 progress lines, got $reports"
matrix=$(printf '%s\n' "$out" | tail -n 1)
case "$matrix" in
  '{"matrix":[[[{"sample_value":1200.0,"timestamp_ms":'*) ;;
  *) fail "matrix line does not start as expected" ;;
esac
case "$matrix" in
  *'"measurement_settings":{"commutation_delay_ms":22,"input_bus_voltage":4.9875,"inter_sample_delay_ms":100,"num_back_leads":7,"num_front_leads":7,"num_samples_per_pair":5,"shunt_resistor":140.0,"voltage_measurement_scale_factor":0.001}}') ;;
  *) fail "matrix settings differ" ;;
esac
samples=$(printf '%s\n' "$matrix" | grep -o '{"sample_value":[0-9]*\.0,"timestamp_ms":[0-9]*}' | wc -l)
[ "$samples" -eq 245 ] || fail "expected 245 samples in the matrix, got $samples"
[ "$(printf '%s\n' "$matrix" | grep -o '\]\],\[\[' | wc -l)" -eq 6 ] || fail "expected 7 front rows"

expect_failure() {
  scenario="$1"; expected="$2"
  err=$("$driver" --simulated --scenario "$scenario" 2>&1 >/dev/null)
  rc=$?
  [ "$rc" -eq 1 ] || fail "$scenario exited $rc"
  last=$(printf '%s\n' "$err" | tail -n 1)
  [ "$last" = "$expected" ] || fail "$scenario ended with '$last', expected '$expected'"
}
expect_failure no-device "Failed to find connected Kestrin USB device!"
expect_failure open-refused "Failed to find connected Kestrin USB device!"
expect_failure claim-access "Scan failed: USB access denied"
expect_failure claim-no-device "Scan failed: USB Device not found"
expect_failure claim-busy "Scan failed: Failed to initialize USB driver"
expect_failure converter-silent "Scan failed: Failed to read voltage"
expect_failure bad-status "Scan failed: Failed to connect electrode pairs"
expect_failure short-write "Scan thread failed!"
expect_failure set-configuration-refused "Scan thread failed!"
exit $status
