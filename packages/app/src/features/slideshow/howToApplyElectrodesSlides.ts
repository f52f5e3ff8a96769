import type { SlideDetails } from './Slideshow';
import electrodeApplication from './media/electrode-application.svg?url';
import electrodePlacement from './media/electrode-placement.svg?url';

export const howToApplyElectrodesSlides: SlideDetails[] = [
  {
    imgHref: electrodeApplication,
    title: 'Electrode Application',
    description: 'Be sure to press around the adhesive perimeter of the electrode, not the center.',
    scale: 1.5,
  },
  {
    imgHref: electrodePlacement,
    title: 'Electrode Placement Locations',
    description: 'Where to place the 7 front and 7 back electrodes on the patient.',
    scale: 1.55,
  },
];
