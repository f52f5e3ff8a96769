export { ZonesEditorScreen as default } from '@quorvane/app/features/zones_editor/ZonesEditorScreen.tsx';
