export { ManageAssessmentsScreen as default } from '@quorvane/app/admin_features/manage_assessments/ManageAssessmentsScreen.tsx';
