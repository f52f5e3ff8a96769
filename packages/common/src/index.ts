export { hexColorSchema } from './records/primitives';
export {
  MAX_PAGINATION_PAGE_SIZE,
  paginationOptionsSchema,
  type PaginationOptions,
} from './records/pagination';
export { ownershipSchema, type OwnershipDefinition } from './records/ownership';
export {
  queryUploadedScansSchema,
  scanSessionSchema,
  uploadedScanSchema,
  uploadScanInputSchema,
  uploadScanOutputSchema,
  type QueryUploadedScans,
  type ScanSession,
  type UploadedScan,
  type UploadScanInput,
  type UploadScanOutput,
} from './records/scans';
export {
  queryScanTagsSchema,
  scanTagNameSchema,
  scanTagRefSchema,
  scanTagSchema,
  type QueryScanTags,
  type ScanTag,
  type ScanTagRef,
} from './records/tags';
export {
  createAssessmentFormSchema,
  scanSessionAssessmentSchema,
  type Assessment,
  type CreateAssessmentFormType,
} from './records/assessments';
export {
  processedResultSchema,
  resultTypeSchema,
  type ProcessedResult,
  type ResultType,
} from './records/results';
export {
  addressSchema,
  clinicNameSchema,
  clinicSchema,
  newClinicNameSchema,
  queryClinicsOptionsSchema,
  type Address,
  type Clinic,
  type QueryClinicsOptions,
} from './records/clinics';
export {
  activityLevelOptionsSchema,
  activityLevelSelectOptions,
  displayFullName,
  BLANK_FIRST_NAME_MESSAGE,
  BLANK_LAST_NAME_MESSAGE,
  firstNameSchema,
  hasNameText,
  genderSchema,
  heightUnitSchema,
  humanReadableAllergies,
  humanReadableMissingOrgans,
  isValidSex,
  lastNameSchema,
  listPatientQueryResultSchema,
  listPatientQuerySchema,
  MAX_NAME_LENGTH,
  middleNameSchema,
  missingOrgansSchema,
  patientAllergiesSchema,
  patientRefSchema,
  queryClinicPatientsSchema,
  selectAllergiesOptions,
  selectMissingOrgansOptions,
  sexSchema,
  userClinicPatientMappingSchema,
  weightUnitSchema,
  type ActivityLevelOption,
  type Allergy,
  type Gender,
  type HeightUnit,
  type ListPatientQuery,
  type MissingOrgan,
  type PatientRef,
  type PersonName,
  type QueryClinicPatients,
  type Sex,
  type UserClinicPatientMapping,
  type WeightUnit,
} from './records/patients';
export {
  biometricIcons,
  biometricSchema,
  biometricTypeSchema,
  biometricValueSchemas,
  humanFriendlyBiometricLabels,
  type Biometric,
  type BiometricDataType,
  type BiometricValue,
} from './records/biometrics';
export {
  createPatientOptionsSchema,
  newClinicianUserSchema,
  type CreatePatientOptions,
  type NewClinicianUser,
} from './records/users';

export {
  dataMatrixSchema,
  flatMeasurementSampleSchema,
  measurementSampleSchema,
  measurementSettingsSchema,
  type FlatMeasurementSample,
  type MeasurementSample,
  type MeasurementSettings,
  type SerializedDataMatrix,
} from './data_matrix/schema';
export { DataMatrix, type DataMatrixSummaryStats } from './data_matrix/DataMatrix';
export { FlatDataMatrix } from './data_matrix/FlatDataMatrix';
export { UUID_Utils, uuid, type UUIDGenerator, type UUIDValidator } from './uuid';

export {
  arithmeticEvaluationTreeSchema,
  arithmeticOperatorsIconsMap,
  dynamicZoneDefinitionSchema,
  hardcodedZoneDefinitionSchema,
  hardcodedZoneEquationIdSchema,
  MAX_SAMPLES_PER_PAIR,
  MAX_ZONE_EQUATION_DEPTH,
  NUM_BACK_ELECTRODES,
  NUM_FRONT_ELECTRODES,
  zoneArithmeticOperatorBuildingBlockSchema,
  zoneDefinitionSchema,
  zoneEquationArithmeticBuildingBlocksTypeSchema,
  zoneEquationArithmeticOperatorBuildingBlockTypes,
  zoneEquationDepth,
  zoneEquationSchema,
  ZONE_EQUATION_TOO_DEEP_MESSAGE,
  zoneNameSchema,
  zonesGroupDefinitionSchema,
  zoneVariableSchema,
  type ArithmeticEvaluationTree,
  type DynamicZoneDefinition,
  type HardcodedZoneDefinition,
  type HardcodedZoneEquationId,
  type IZoneEquation,
  type IZoneVariable,
  type ZoneArithmeticOperatorBuildingBlock,
  type ZoneDefinition,
  type ZoneEquationArithmeticBuildingBlockType,
  type ZonesGroupDefinition,
  type ZoneVariableType,
} from './zones/schema';
export { ZoneEquation } from './zones/ZoneEquation';
export {
  applyOperator,
  HardcodedZoneEquationEvaluator,
  ZoneEquationEvaluator,
  type IZoneEquationEvaluator,
} from './zones/ZoneEquationEvaluator';
export {
  HARDCODED_ZONES_GROUPS,
  isHardcodedZonesGroup,
  isHardcodedZonesGroupId,
  withHardcodedZoneEquationGroups,
} from './zones/groups';
export { rgb_to_hex, zonesGraphColorPalette, type RGB } from './zones/colors';
export { Zone, type WeightedZonePair } from './zones/Zone';

export {
  availableMatrixColorSchemeIDs,
  dataMatrixViewOptionsSchema,
  getDefaultMatrixColorScheme,
  getDefaultMatrixOrientation,
  getDefaultMeasurementUnits,
  getDefaultValueAcquisitionMethod,
  matrixColorSchemeOptions,
  matrixDisplayValueAcquisitionMethods,
  matrixOrientationDisplayOptions,
  measurement_units,
  type DataMatrixViewOptions,
  type LoadMatrixPairValuesMethodType,
  type MatrixColorSchemeID,
  type MatrixColorSchemeOption,
  type MatrixOrientation,
  type MeasurementUnit,
} from './workspace/dataMatrixView';
export {
  QUORVANE_SCAN_SESSION_COMPONENT_PROPS_SCHEMAS_CATALOG,
  QuorvaneScanSessionComponentPropsSchemasCatalog,
  replaceViewFormSchema,
  SCAN_SESSION_COMPONENT_IDS,
  scanSessionGraphOptionsFormSchema,
  SESSION_STATISTICS_KEYS,
  sessionStatisticsOptionsSchema,
  sessionStatisticTypeIdSchema,
  validScanSessionComponentIdSchema,
  zonesGroupComponentOptionsSchema,
  type QuorvaneScanSessionComponentID,
  type QuorvaneScanSessionComponentPropsSchemasCatalogEntry,
  type ScanSessionComponentOptions,
  type ScanSessionComponentPropsSchema,
  type SessionStatisticsCatalogKey,
} from './workspace/components';
export {
  createDefaultTab,
  mosaicLayoutSchema,
  scanSessionTabProfileDefinitionSchema,
  scanSessionTabProfilesSchema,
  scanSessionTabTileDefinitionSchema,
  tabMosaicLayoutSchema,
  uploadedScanSessionProfileSchema,
  type MosaicLayout,
  type ScanSessionTabProfileDefinition,
  type ScanSessionTabTileDefinition,
  type SessionTabProfiles,
  type TabMosaicLayout,
  type UploadedScanSessionProfile,
} from './workspace/layout';
export {
  matrixColorSchemeLegendMap,
  matrixColorSchemeMap,
  rangePercentageColor,
  type CalculateMatrixCellColorFn,
  type CalculateMatrixCellColorFnOutput,
  type MatrixColorSchemeLegendData,
  type RGBColor,
} from './workspace/matrixColorSchemes';
