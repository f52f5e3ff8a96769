export { Slideshow, slideIndex, type SlideDetails, type SlideshowProps } from './Slideshow';
export { howToApplyElectrodesSlides } from './howToApplyElectrodesSlides';
