import type { Assessment } from '@quorvane/common';
import type { ReactNode } from 'react';
import { cn } from '../../utils/cn';

export interface PreviewAssessmentInfoProps {
  assessment: Assessment;
  containerClassName?: string;
}

function Line({ label, children, className }: { label: string; children: ReactNode; className?: string }) {
  return (
    <p className={className}>
      <span className="font-bold">{label}</span> {children}
    </p>
  );
}

/** A read-only summary of one assessment type. */
export function PreviewAssessmentInfo({ assessment, containerClassName }: PreviewAssessmentInfoProps) {
  const tags = assessment.tags ?? [];
  return (
    // A long word (a pasted address, a name without spaces) wraps rather than running out of the box.
    <div className={cn('flex min-w-0 flex-col gap-1 [overflow-wrap:anywhere]', containerClassName)} data-testid="assessment-summary">
      <Line label="Assessment Title:">{assessment.title}</Line>
      <Line label="Assessment Objective:">{assessment.objective}</Line>
      <Line label="Assessment Description:">{assessment.description}</Line>
      {tags.length > 0 && (
        <>
          <p className="font-bold">Tags:</p>
          {tags.map((tag) => (
            <Line key={tag.name} label="Tag:" className="pl-4">
              {`${tag.name} - ${tag.description ?? ''}`}
            </Line>
          ))}
        </>
      )}
      <Line label="Assessment Source:">
        {'global' in assessment.ownership ? 'Publicly available to all quorvane users 🌎' : 'From your clinic 🩺'}
      </Line>
    </div>
  );
}
